; KEYS.COM: puts four blanks into the BIOS keyboard buffer (INT 16h function
; 05h) for what runs after it, so that a command that waits for a key
; (HELP /ALL after each screenful) runs to its end in a headless session.
        cpu     8086
        org     100h

        mov     si, 4
.key:
        mov     ah, 05h
        mov     cx, 3920h               ; scan code 39h, blank
        int     16h
        dec     si
        jnz     .key
        mov     ax, 4C00h
        int     21h
