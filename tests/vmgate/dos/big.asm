; BIG.COM: writes 1 MiB to standard output, 32 writes of 32 KiB; byte i of
; the output is i mod 251. Exits 0.
        cpu     8086
        org     100h

CHUNK   equ     8000h

        mov     di, buffer              ; 32 KiB + 251 of the pattern
        xor     al, al
        mov     cx, CHUNK + 251
.fill:
        stosb
        inc     al
        cmp     al, 251
        jb      .next
        xor     al, al
.next:
        loop    .fill

        xor     si, si                  ; SI = offset of the next write in the pattern
        mov     bp, 32
.write:
        mov     ah, 40h
        mov     bx, 1
        mov     cx, CHUNK
        lea     dx, [buffer + si]
        int     21h
        add     si, CHUNK % 251         ; where the next 32 KiB start in the cycle
        cmp     si, 251
        jb      .same
        sub     si, 251
.same:
        dec     bp
        jnz     .write
        mov     ax, 4C00h
        int     21h

buffer:
