; MARKS.COM [/Idir]... [/switch]... FILE...: a checker that acts like a
; compiler. It reads each FILE and each file FILE includes (a line
; #include "NAME", looked for in each /I directory in turn, then as given)
; and reports every line marked #error or #warning in a DOS compiler's
; message form, naming each file as it opened it (as given on the command
; line, or the include directory joined with the name):
;
;   SRC\MAIN.C(3) : error M2000: TEXT
;   C:\INC\DEFS.H(2) : warning M4000: TEXT
;   NOPE.C : fatal error M1000: cannot open the file
;
; Other switches are taken and ignored. Ends with 2 after an error (a
; fatal one included), else 0. A file is read up to its first 8 KiB;
; included files do not include further.
        cpu     8086
        org     100h

CR              equ     0Dh
LF              equ     0Ah
BUF_SIZE        equ     8192
MAX_DIRS        equ     8
MAX_FILES       equ     16

start:
        cld
        ; the tail, NUL-terminated
        xor     cx, cx
        mov     cl, [80h]
        mov     si, 81h
        mov     di, args
        rep     movsb
        mov     byte [di], 0

        ; words: /I switches and files; each word ends with a NUL
        mov     si, args
.word:
        call    skip_blanks
        cmp     byte [si], 0
        je      .words_done
        mov     bx, si                  ; the word's start
        call    end_word                ; SI behind it, the word NUL-ended
        cmp     byte [bx], '/'
        jne     .file
        mov     al, [bx + 1]
        or      al, 20h
        cmp     al, 'i'
        jne     .word
        cmp     byte [bx + 2], 0
        je      .word
        mov     ax, [dir_count]
        cmp     ax, MAX_DIRS
        jae     .word
        inc     word [dir_count]
        shl     ax, 1
        mov     di, ax
        add     bx, 2
        mov     [dirs + di], bx
        jmp     .word
.file:
        mov     ax, [file_count]
        cmp     ax, MAX_FILES
        jae     .word
        inc     word [file_count]
        shl     ax, 1
        mov     di, ax
        mov     [files + di], bx
        jmp     .word
.words_done:

        xor     bx, bx
.next_file:
        cmp     bx, [file_count]
        jae     .end
        push    bx
        shl     bx, 1
        mov     si, [files + bx]
        mov     byte [depth], 0
        call    check_file
        pop     bx
        inc     bx
        jmp     .next_file
.end:
        mov     al, [failed]
        mov     ah, 4Ch
        int     21h

; SI: a file's name. Reports the marked lines of the file (depth 0: its
; includes too).
check_file:
        mov     dx, si
        mov     ax, 3D00h
        int     21h
        jnc     .opened
        mov     dx, si
        call    print
        mov     dx, msg_cannot
        call    print
        mov     byte [failed], 2
        ret
.opened:
        mov     bx, ax
        mov     di, buf0
        cmp     byte [depth], 0
        je      .buf
        mov     di, buf1
.buf:
        mov     dx, di
        mov     cx, BUF_SIZE - 1
        mov     ah, 3Fh
        int     21h
        jnc     .read
        xor     ax, ax
.read:
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     cx
        mov     bx, di
        add     bx, cx
        mov     byte [bx], 0

        push    si                      ; the file's name
        xor     ax, ax
        push    ax                      ; its line number
.line:
        cmp     byte [di], 0
        je      .done
        pop     ax
        inc     ax
        push    ax
        mov     [line_no], ax
        mov     bx, di                  ; the line's end: CR, LF or NUL
.scan:
        mov     al, [bx]
        cmp     al, 0
        je      .eol
        cmp     al, CR
        je      .eol
        cmp     al, LF
        je      .eol
        inc     bx
        jmp     .scan
.eol:
        mov     byte [bx], 0
        cmp     al, 0
        je      .ended
        inc     bx
        cmp     al, CR
        jne     .ended
        cmp     byte [bx], LF
        jne     .ended
        inc     bx
.ended:
        push    bx                      ; the next line
        mov     bp, sp
        mov     si, [bp + 4]            ; the file's name
        mov     [cur_name], si
        mov     si, di
        call    check_line
        pop     di
        jmp     .line
.done:
        pop     ax
        pop     si
        ret

; SI: a line of the file [cur_name], number [line_no].
check_line:
        call    skip_blanks
        mov     di, mark_error
        call    prefix
        jne     .not_error
        mov     dx, msg_error
        mov     byte [failed], 2
        jmp     report
.not_error:
        mov     di, mark_warning
        call    prefix
        jne     .not_warning
        mov     dx, msg_warning
        jmp     report
.not_warning:
        cmp     byte [depth], 0
        jne     .no
        mov     di, mark_include
        call    prefix
        jne     .no
        call    skip_blanks
        cmp     byte [si], '"'
        jne     .no
        inc     si
        mov     di, inc_name
.copy:
        lodsb
        cmp     al, '"'
        je      .copied
        cmp     al, 0
        je      .no
        stosb
        jmp     .copy
.copied:
        mov     byte [di], 0
        jmp     include
.no:
        ret

; Prints "[cur_name]([line_no])" and DX, then the text at SI and CR LF.
report:
        push    dx
        push    si
        mov     dx, [cur_name]
        call    print
        mov     dx, open_paren
        call    print
        mov     ax, [line_no]
        call    print_number
        pop     si
        pop     dx
        call    print
        call    skip_blanks
        mov     dx, si
        call    print
        mov     dx, crlf
        jmp     print

; Includes inc_name: the first /I directory where it opens, else as given.
include:
        xor     bx, bx
.dir:
        cmp     bx, [dir_count]
        jae     .as_given
        push    bx
        shl     bx, 1
        mov     si, [dirs + bx]
        mov     di, inc_path
.copy_dir:
        lodsb
        cmp     al, 0
        je      .dir_copied
        stosb
        jmp     .copy_dir
.dir_copied:
        mov     al, [di - 1]
        cmp     al, '\'
        je      .joined
        cmp     al, ':'
        je      .joined
        mov     al, '\'
        stosb
.joined:
        mov     si, inc_name
.copy_name:
        lodsb
        stosb
        cmp     al, 0
        jne     .copy_name
        mov     dx, inc_path
        call    opens
        pop     bx
        jnc     .found_in_dir
        inc     bx
        jmp     .dir
.found_in_dir:
        mov     si, inc_path
        jmp     .check
.as_given:
        mov     si, inc_name
.check:
        push    word [cur_name]
        push    word [line_no]
        mov     byte [depth], 1
        call    check_file
        mov     byte [depth], 0
        pop     word [line_no]
        pop     word [cur_name]
        ret

; CF clear when the file DX names opens (it is closed again).
opens:
        mov     ax, 3D00h
        int     21h
        jc      .no
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
        clc
.no:
        ret

; ZF set when the text at SI starts with the NUL-ended text at DI, SI then
; behind it.
prefix:
        push    si
.cmp:
        mov     al, [di]
        cmp     al, 0
        je      .yes
        cmp     al, [si]
        jne     .no
        inc     si
        inc     di
        jmp     .cmp
.yes:
        pop     ax
        cmp     al, al
        ret
.no:
        pop     si
        or      al, 1                   ; ZF clear (AL is not 0 here)
        ret

skip_blanks:
        cmp     byte [si], ' '
        je      .skip
        cmp     byte [si], 9
        jne     .done
.skip:
        inc     si
        jmp     skip_blanks
.done:
        ret

; SI at a word: moves SI behind it, ending the word with a NUL.
end_word:
        mov     al, [si]
        cmp     al, 0
        je      .done
        cmp     al, ' '
        je      .cut
        cmp     al, 9
        je      .cut
        cmp     al, CR
        je      .cut
        inc     si
        jmp     end_word
.cut:
        mov     byte [si], 0
        inc     si
.done:
        ret

; Writes the NUL-ended text at DX to standard output.
print:
        mov     bx, dx
.len:
        cmp     byte [bx], 0
        je      .write
        inc     bx
        jmp     .len
.write:
        mov     cx, bx
        sub     cx, dx
        jz      .done
        mov     bx, 1
        mov     ah, 40h
        int     21h
.done:
        ret

; Writes AX in decimal.
print_number:
        mov     di, number_end
        mov     byte [di], 0
        mov     bx, 10
.digit:
        xor     dx, dx
        div     bx
        add     dl, '0'
        dec     di
        mov     [di], dl
        or      ax, ax
        jnz     .digit
        mov     dx, di
        jmp     print

mark_error      db      '#error', 0
mark_warning    db      '#warning', 0
mark_include    db      '#include', 0
msg_error       db      ') : error M2000: ', 0
msg_warning     db      ') : warning M4000: ', 0
msg_cannot      db      ' : fatal error M1000: cannot open the file', CR, LF, 0
open_paren      db      '(', 0
crlf            db      CR, LF, 0
failed          db      0
depth           db      0
dir_count       dw      0
file_count      dw      0

section .bss
line_no         resw    1
cur_name        resw    1
dirs            resw    MAX_DIRS
files           resw    MAX_FILES
number          resb    6
number_end      resb    1
args            resb    130
inc_name        resb    130
inc_path        resb    260
buf0            resb    BUF_SIZE
buf1            resb    BUF_SIZE
