; WAIT.COM: creates the file STARTED in the current directory, then waits
; forever, idle (for stopping a session from outside).
        cpu     8086
        org     100h

        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, started
        int     21h
        jc      .wait
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
.wait:
        sti
        hlt
        jmp     .wait

started         db      'STARTED', 0
