# Writes the bytes of IN as a comma-separated list for an array initialiser
# in OUT (cmake -DIN=file -DOUT=file -P BytesToInclude.cmake).
file(READ "${IN}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" _bytes "${_bytes}")
file(WRITE "${OUT}" "${_bytes}\n")
