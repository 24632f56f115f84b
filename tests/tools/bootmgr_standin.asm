; A stand-in for the boot manager in the emulator test of our FAT images.
; The boot sector loads it at 2000:0000. It reports on the first serial port
; that it runs, then prints the text at the very end of the file (300 KiB
; in, far beyond the first segment): only a file loaded whole prints it.
; Finally it checks that the boot sector is still at 0:7C00 with DL the
; drive it came from, as the real boot manager expects.

bits 16
org 0

SIZE equ 300 * 1024

start:
    mov bx, dx                      ; print keeps bx
    mov ax, cs
    mov ds, ax
    mov si, loaded
    call print
    mov ax, cs
    add ax, (SIZE - 16) / 16
    mov ds, ax
    xor si, si
    call print
    xor ax, ax
    mov ds, ax
    cmp dword [0x7C03], 'VEVO'      ; the builder's OEM name in the BPB
    jne halt
    cmp bl, [0x7C40]
    jne halt
    mov ax, cs
    mov ds, ax
    mov si, bpb_kept
    call print
halt:
    cli
    hlt
    jmp halt

print:
    lodsb
    or al, al
    jz .done
    mov dx, 0x3F8
    out dx, al
    jmp print
.done:
    ret

loaded   db "BOOTMGR STAND-IN RUNS", 13, 10, 0
bpb_kept db "BOOT SECTOR AND DRIVE KEPT", 13, 10, 0

times SIZE - 16 - ($ - $$) db 0x5A
db "FILE LOADED", 13, 10, 0, 0, 0
