; OPENS.COM NAME...: opens each file its tail names (DOS function 3Dh, as
; given: either separator, a drive, any letter case, a DOSBox alias) and
; names it back the way a compiler names the files it opened, one message a
; file, K being its place in the tail:
;     NAME(K) : error A100: opened as given
; A name that cannot be opened gives "NAME: cannot open"; the exit code is
; the number of those.
        cpu     8086
        org     100h

        mov     si, 81h
        xor     bp, bp                  ; BP = the files that failed
        mov     byte [place], '0'
.next:
        lodsb                           ; skip blanks
        cmp     al, ' '
        je      .next
        cmp     al, 9
        je      .next
        cmp     al, 13
        je      .done
        mov     di, name                ; the name, up to a blank or the end
.copy:
        stosb
        lodsb
        cmp     al, ' '
        je      .named
        cmp     al, 9
        je      .named
        cmp     al, 13
        jne     .copy
.named:
        dec     si
        mov     byte [di], 0
        mov     [name_end], di
        inc     byte [place]
        mov     ax, 3D00h               ; open, read only
        mov     dx, name
        int     21h
        jc      .failed
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
        call    write_name
        mov     dx, opened
        mov     cx, opened_len
        call    write
        jmp     .next
.failed:
        inc     bp
        call    write_name
        mov     dx, cannot
        mov     cx, cannot_len
        call    write
        jmp     .next
.done:
        mov     ax, bp
        mov     ah, 4Ch
        int     21h

; The name and, for an opened file, "(K)".
write_name:
        mov     dx, name
        mov     cx, [name_end]
        sub     cx, name
        jmp     write

; Writes CX bytes at DX to standard output.
write:
        mov     ah, 40h
        mov     bx, 1
        int     21h
        ret

opened          db      '('
place           db      '0'
                db      ') : error A100: opened as given', 13, 10
opened_len      equ     $ - opened
cannot          db      ': cannot open', 13, 10
cannot_len      equ     $ - cannot

name_end        dw      0
name            times 128 db 0
