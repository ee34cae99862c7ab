; CTRL.COM: writes control bytes, 1Ah among them, partly to standard error,
; ends its output with three bytes that look like a relay tail, and exits 3.
        cpu     8086
        org     100h

        mov     ah, 40h
        mov     bx, 1
        mov     cx, part1_len
        mov     dx, part1
        int     21h
        mov     ah, 40h
        mov     bx, 2
        mov     cx, part2_len
        mov     dx, part2
        int     21h
        mov     ah, 40h
        mov     bx, 1
        mov     cx, part3_len
        mov     dx, part3
        int     21h
        mov     ax, 4C03h
        int     21h

part1           db      'one', 1Ah, 'two', 0, 7, 8, 9, 13, 10
part1_len       equ     $ - part1
part2           db      'err', 1Ah, 1Ah, 0FFh, 13, 10
part2_len       equ     $ - part2
part3           db      'end', 1Ah, 05h, 00h
part3_len       equ     $ - part3
