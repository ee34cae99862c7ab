; ZERO.COM: writes "before " to standard output, then 0 bytes to standard
; output and standard error (which in DOS cuts a file at its position);
; creates STARTED and waits for a file GO in the current directory; writes
; "after" and exits 4. On the way it cuts CUT.TXT to its first 3 bytes with a
; write of 0 bytes, as DOS does.
        cpu     8086
        org     100h
%include "started.inc"

        mov     ah, 40h
        mov     bx, 1
        mov     cx, before_len
        mov     dx, before
        int     21h
        mov     bx, 1
        call    write_nothing
        mov     bx, 2
        call    write_nothing

        mov     ah, 3Ch                 ; CUT.TXT: "abcdef", cut behind "abc"
        xor     cx, cx
        mov     dx, cut_name
        int     21h
        jc      .started
        mov     bx, ax
        mov     ah, 40h
        mov     cx, 6
        mov     dx, letters
        int     21h
        mov     ax, 4200h
        xor     cx, cx
        mov     dx, 3
        int     21h
        call    write_nothing
        mov     ah, 3Eh
        int     21h

.started:
        create_started
.wait:
        sti
        hlt
        mov     ax, 4300h
        mov     dx, go
        int     21h
        jc      .wait

        mov     ah, 40h
        mov     bx, 1
        mov     cx, after_len
        mov     dx, after
        int     21h
        mov     ax, 4C04h
        int     21h

; Writes 0 bytes through handle BX.
write_nothing:
        mov     ah, 40h
        xor     cx, cx
        mov     dx, before
        int     21h
        ret

before          db      'before '
before_len      equ     $ - before
after           db      'after'
after_len       equ     $ - after
letters         db      'abcdef'
cut_name        db      'CUT.TXT', 0
started         db      'STARTED', 0
go              db      'GO', 0
