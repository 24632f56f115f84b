; Boot sector code of the FAT32 volumes our image builder makes. The firmware
; (through the MBR code) loads the sector at 0:7C00 and enters it with DL =
; the BIOS drive; this code starts at offset 0x5A, right after the BPB.
;
; It finds BOOTMGR in the root folder, loads the whole file at 2000:0000 and
; jumps there with DL = the drive and the boot sector still at 0:7C00, as the
; boot sector of Windows' own format does for its boot manager. A missing or
; oversized file or a read error is written to the screen and the first
; serial port, and the machine halts.
;
; Sectors are read one at a time with the LBA calls of INT 13h, so the code
; never depends on the CHS geometry or on a transfer crossing a segment.
; Assumes 512-byte sectors (the image builder's).

bits 16
org 0x7C5A

BPB             equ 0x7C00
SECTORS_PER_CL  equ BPB + 0x0D
RESERVED        equ BPB + 0x0E
FAT_COUNT       equ BPB + 0x10
HIDDEN          equ BPB + 0x1C
FAT_SIZE        equ BPB + 0x24
ROOT_CLUSTER    equ BPB + 0x2C
DRIVE           equ BPB + 0x40
FAT_LBA         equ 0x0600          ; dword: first sector of the first FAT
DATA_LBA        equ 0x0604          ; dword: first sector of cluster 2
FOLDER_SEG      equ 0x0800          ; one sector of the root folder
FAT_SEG         equ 0x07E0          ; one sector of the FAT
LOAD_SEG        equ 0x2000
LOAD_END_SEG    equ 0x9F00          ; below the extended BIOS data area
END_OF_CHAIN    equ 0x0FFFFFF8

start:
    cli
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, 0x7C00
    sti
    cld
    mov [DRIVE], dl
    movzx eax, word [RESERVED]
    add eax, [HIDDEN]
    mov [FAT_LBA], eax
    movzx cx, byte [FAT_COUNT]
.fats:
    add eax, [FAT_SIZE]
    loop .fats
    mov [DATA_LBA], eax
    mov eax, [ROOT_CLUSTER]

folder_cluster:                     ; eax = a cluster of the root folder
    push eax
    call cluster_lba                ; eax = its first sector, cx = sectors
.sector:
    mov bx, FOLDER_SEG
    call read_sector
    mov di, FOLDER_SEG * 16
.entry:
    cmp byte [di], 0                ; end of the folder
    je missing
    push di
    mov si, boot_name
    push cx
    mov cx, 11
    repe cmpsb
    pop cx
    pop di
    jne .next
    test byte [di + 11], 0x18       ; neither a folder nor the label
    jz found
.next:
    add di, 32
    cmp di, FOLDER_SEG * 16 + 512
    jb .entry
    inc eax
    loop .sector
    pop eax
    call next_cluster
    cmp eax, END_OF_CHAIN
    jb folder_cluster
missing:
    mov si, msg_missing
    jmp stop

found:
    mov ax, [di + 20]               ; first cluster, high word
    shl eax, 16
    mov ax, [di + 26]               ; and low word
    mov bx, LOAD_SEG
.cluster:
    push eax
    call cluster_lba
.sector:
    cmp bx, LOAD_END_SEG
    jae too_big
    call read_sector
    inc eax
    add bx, 512 / 16
    loop .sector
    pop eax
    call next_cluster
    cmp eax, END_OF_CHAIN
    jb .cluster
    mov dl, [DRIVE]
    jmp LOAD_SEG:0

too_big:
    mov si, msg_too_big
    jmp stop

; eax = cluster -> eax = its first sector, cx = sectors per cluster.
cluster_lba:
    sub eax, 2
    movzx ecx, byte [SECTORS_PER_CL]
    mul ecx
    add eax, [DATA_LBA]
    ret

; eax = cluster -> eax = the next cluster of its chain. Keeps bx and cx.
next_cluster:
    push bx
    push cx
    mov cx, ax
    shr eax, 7                      ; 128 entries per sector
    add eax, [FAT_LBA]
    mov bx, FAT_SEG
    call read_sector
    and cx, 127
    shl cx, 2
    mov si, cx
    mov eax, [si + FAT_SEG * 16]
    and eax, 0x0FFFFFFF
    pop cx
    pop bx
    ret

; Reads sector eax to bx:0000. Keeps every register.
read_sector:
    pushad
    push dword 0                    ; the address packet, built on the stack
    push eax
    push bx
    push word 0
    push word 1
    push word 16
    mov si, sp
    mov dl, [DRIVE]
    mov ah, 0x42
    int 0x13
    jc .failed
    add sp, 16
    popad
    ret
.failed:
    mov si, msg_disk

; Writes the text at si to the screen and the serial port, then halts.
stop:
    lodsb
    or al, al
    jz .halt
    mov dx, 0x3F8
    out dx, al
    mov ah, 0x0E
    mov bx, 7
    int 0x10
    jmp stop
.halt:
    hlt
    jmp .halt

boot_name   db "BOOTMGR    "
msg_missing db "BOOTMGR missing", 13, 10, 0
msg_too_big db "BOOTMGR too big", 13, 10, 0
msg_disk    db "Disk error", 13, 10, 0

%if ($ - $$) > 420
%error "the boot code must fit in 420 bytes"
%endif
