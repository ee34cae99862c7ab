; ARGENV.COM: prints its command tail in brackets, then each string of its
; environment on a line of its own; for a word of the tail that starts with
; '@', the contents of the file it names follow (up to 2 KiB), between
; lines "<<" and ">>". Ends with 0.
        cpu     8086
        org     100h

        cld
        mov     dx, open_bracket
        mov     cx, 1
        call    write
        xor     cx, cx
        mov     cl, [80h]
        mov     dx, 81h
        call    write
        mov     dx, close_bracket
        mov     cx, 3
        call    write

        push    ds                      ; the environment: strings to an empty one
        mov     ds, [2Ch]
        xor     si, si
.string:
        cmp     byte [si], 0
        je      .env_done
        mov     dx, si
.len:
        lodsb
        or      al, al
        jnz     .len
        mov     cx, si
        sub     cx, dx
        dec     cx
        call    write
        push    ds
        push    cs
        pop     ds
        mov     dx, crlf
        mov     cx, 2
        call    write
        pop     ds
        jmp     .string
.env_done:
        pop     ds

        mov     si, 81h                 ; words that start with '@'
.scan:
        lodsb
        cmp     al, 13
        je      .end
        cmp     al, '@'
        jne     .scan
        cmp     byte [si - 2], ' '
        jne     .scan
        mov     di, name
.copy:
        lodsb
        cmp     al, ' '
        je      .named
        cmp     al, 13
        je      .named
        stosb
        jmp     .copy
.named:
        dec     si
        mov     byte [di], 0
        push    si
        mov     dx, open_file
        mov     cx, 4
        call    write
        mov     ax, 3D00h
        mov     dx, name
        int     21h
        jc      .shut
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, 2048
        mov     dx, buf
        int     21h
        jc      .close
        mov     cx, ax
        push    bx
        mov     dx, buf
        call    write
        pop     bx
.close:
        mov     ah, 3Eh
        int     21h
.shut:
        mov     dx, close_file
        mov     cx, 4
        call    write
        pop     si
        jmp     .scan
.end:
        mov     ax, 4C00h
        int     21h

; Writes CX bytes at DS:DX to standard output.
write:
        mov     bx, 1
        mov     ah, 40h
        int     21h
        ret

open_bracket    db      '['
close_bracket   db      ']', 13, 10
crlf            db      13, 10
open_file       db      '<<', 13, 10
close_file      db      '>>', 13, 10

section .bss
name            resb    130
buf             resb    2048
