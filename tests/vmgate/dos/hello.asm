; HELLO.COM [N]: prints a greeting through DOS function 09h, then its
; arguments in brackets, and ends with exit code N, the first number in its
; tail (decimal, 0 when there is none; HELLO/C 5 ends with 5).
        cpu     8086
        org     100h

        mov     ah, 09h
        mov     dx, greeting
        int     21h
        mov     ah, 40h                 ; the tail as it came, in brackets
        mov     bx, 1
        mov     cx, 1
        mov     dx, open_bracket
        int     21h
        xor     cx, cx
        mov     cl, [80h]
        mov     ah, 40h
        mov     dx, 81h
        int     21h
        mov     ah, 40h
        mov     cx, 3
        mov     dx, close_bracket
        int     21h

        mov     si, 81h                 ; the first number in the tail
        xor     bx, bx
.skip:
        lodsb
        cmp     al, 13                  ; the tail's end: no number
        je      .done
        sub     al, '0'
        cmp     al, 9
        ja      .skip
.digit:
        mov     ah, 0
        xchg    ax, bx
        mov     cl, 10
        mul     cl
        add     bx, ax
        lodsb
        sub     al, '0'
        cmp     al, 9
        jbe     .digit
.done:
        mov     al, bl
        mov     ah, 4Ch
        int     21h

greeting        db      'Hello from DOS', 13, 10, '$'
open_bracket    db      '['
close_bracket   db      ']', 13, 10
