; WAIT.COM: creates the file STARTED in the current directory, then waits
; forever, idle (for stopping a session from outside).
        cpu     8086
        org     100h
%include "started.inc"

        create_started
.wait:
        sti
        hlt
        jmp     .wait

started         db      'STARTED', 0
