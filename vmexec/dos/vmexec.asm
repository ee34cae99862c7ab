; vmexec.asm - VMEXEC.COM, the command runner of a DOS session.
;
; VMEXEC RELAYFILE WORD...   (or VMEXEC @TAILFILE, see below)
;
; Opens the existing relay file (3Dh, mode 42h: read/write, deny none,
; inherited), makes handles 1 and 2 duplicates of it (46h), runs the command
; line and writes 1Ah and the 16-bit status word, low byte first, with one
; write (40h). The command line is the words behind the relay file's path,
; split as the C run time splits a command tail (blanks and tabs separate
; words; double quotes group blanks and are removed; backslashes directly in
; front of a double quote are halved and an odd one left over makes that quote
; literal; other backslashes stay) and joined by single blanks, with one blank
; at its end.
;
; How the command runs:
; - A command line that begins with the name of a program file (.COM or
;   .EXE, found as DOS finds one: in the current directory, then in each
;   directory of PATH) and that holds no redirection, pipe or variable
;   (< > | %) is run directly (4B00h), with the rest of the line as its
;   command tail, so that its own exit code comes back (4Dh). The name ends
;   at a blank, a tab, '/' or '=', and the tail starts there: CL/c X.C runs
;   CL with the tail "/c X.C ". Internal commands of the interpreter and batch
;   files are no program files.
; - Everything else runs through the interpreter: COMSPEC /c CMDLINE; when
;   COMSPEC is not set or its program cannot be found or accessed, COMMAND.COM
;   from the current directory, then from PATH.
;
; While the command runs, a write of 0 bytes through a handle of the relay
; file (which DOS takes as "cut the file here") does nothing (see
; hook_writes); the relay file only ever grows.
;
; Status word: low byte the exit code, high byte how the program ended (0
; normal, 1 Ctrl+C, 2 critical error, 3 stayed resident); 0FFFFh when no
; interpreter could be run (none found, not enough memory, tail too long).
;
; @TAILFILE: the command tail is read from that file instead (at most 126
; bytes; a CR or the file's end ends it). A DOS session started by vmgate uses
; this form, as its starter cannot hand over a command tail untouched.
;
; Exit status: 0 tail written; 1 no relay file named (or no tail file);
; 2 the relay file cannot be opened (nothing is run); 3 the tail could not be
; written.

        cpu     8086
        org     100h

TAB             equ     09h
CR              equ     0Dh
; The relay file's end marker and the status word of a command that could
; not be run come from vmexec/relay.h: the build passes them with -D.
%ifndef QUELT_RELAY_END_MARKER
%error "QUELT_RELAY_END_MARKER is not defined: assemble through the build (vmexec/relay.h)"
%endif
%ifndef QUELT_RELAY_STATUS_NOT_RUN
%error "QUELT_RELAY_STATUS_NOT_RUN is not defined: assemble through the build (vmexec/relay.h)"
%endif
END_MARKER      equ     QUELT_RELAY_END_MARKER
STATUS_NOT_RUN  equ     QUELT_RELAY_STATUS_NOT_RUN
TAIL_MAX        equ     126             ; characters of a DOS command tail
PATH_MAX        equ     160             ; a file path we build
ENTRY_MAX       equ     100             ; longest PATH entry we use
ENV_SEG         equ     2Ch             ; in the PSP
PSP_JFT_SIZE    equ     32h             ; in the PSP: size of the handle table
PSP_JFT         equ     34h             ; in the PSP: far pointer to it
PSP_TAIL        equ     80h

section .text

start:
        cld
        mov     sp, stack_top
        mov     bx, prog_end + 15       ; keep only what we need: ES = PSP
        mov     cl, 4
        shr     bx, cl
        mov     ah, 4Ah
        int     21h
        mov     [pb_tail + 2], cs
        mov     [pb_fcb1 + 2], cs
        mov     [pb_fcb2 + 2], cs

        ; the command tail, NUL-terminated at its CR or its length
        mov     si, PSP_TAIL + 1
        xor     cx, cx
        mov     cl, [PSP_TAIL]
        call    take_tail

        mov     si, tail
        call    skip_blanks
        cmp     byte [si], '@'
        jne     .parse
        inc     si
        call    read_tail_file
        jc      exit_no_name

.parse:
        mov     si, tail
        mov     di, relay_path
        call    get_word
        jc      exit_no_name
        mov     byte [di], 0
        cmp     di, relay_path
        je      exit_no_name

        mov     di, cmdline             ; words joined by single blanks
.word:
        call    get_word
        jc      .joined
        mov     al, ' '
        stosb
        jmp     .word
.joined:
        mov     byte [di], 0

        mov     ax, 3D42h
        mov     dx, relay_path
        int     21h
        jc      exit_no_relay
        mov     [relay], ax
        mov     bx, ax
        mov     cx, 1
        mov     ah, 46h
        int     21h
        mov     bx, [relay]
        mov     cx, 2
        mov     ah, 46h
        int     21h

        call    hook_writes
        call    run_command             ; AX = status word
        call    unhook_writes
        mov     byte [tailbytes], END_MARKER
        mov     [tailbytes + 1], ax
        mov     ah, 40h
        mov     bx, [relay]
        mov     cx, 3
        mov     dx, tailbytes
        int     21h
        jc      exit_with               ; AL = the DOS error code
        cmp     ax, 3
        jne     exit_no_tail
        xor     al, al
        jmp     exit_with

exit_no_name:
        mov     al, 1
        jmp     exit_with
exit_no_relay:
        mov     al, 2
        jmp     exit_with
exit_no_tail:
        mov     al, 3
exit_with:
        mov     ah, 4Ch
        int     21h

; While the command runs, a write of 0 bytes through a handle of the relay
; file does nothing and reports 0 bytes written. DOS would cut the file at
; its position, which is its end anyway; DOSBox cuts it at the position of
; the bytes it still holds back, so that the file briefly holds zeros where
; they go, and those would be relayed in their place.
hook_writes:
        les     di, [PSP_JFT]           ; the relay's entry in the file table
        mov     bx, [relay]
        mov     al, [es:di + bx]
        mov     [relay_entry], al
        mov     ax, 3521h
        int     21h
        mov     [old_int21], bx
        mov     [old_int21 + 2], es
        push    cs
        pop     es
        mov     dx, int21_hook
        mov     ax, 2521h
        int     21h
        ret

unhook_writes:
        push    ax
        push    ds
        lds     dx, [old_int21]
        mov     ax, 2521h
        int     21h
        pop     ds
        pop     ax
        ret

int21_hook:
        cmp     ah, 40h
        jne     .chain
        jcxz    .empty
.chain:
        jmp     far [cs:old_int21]
.empty:
        push    ax
        push    bx
        push    di
        push    es
        mov     di, bx                  ; DI = the handle
        mov     ah, 62h                 ; BX = the running program's PSP
        pushf
        call    far [cs:old_int21]
        mov     es, bx
        cmp     di, [es:PSP_JFT_SIZE]
        jae     .pass
        les     bx, [es:PSP_JFT]
        mov     al, [es:bx + di]
        cmp     al, [cs:relay_entry]
        jne     .pass
        pop     es
        pop     di
        pop     bx
        pop     ax
        xor     ax, ax                  ; 0 bytes written, carry clear
        push    bp
        mov     bp, sp
        and     byte [bp + 6], 0FEh
        pop     bp
        iret
.pass:
        pop     es
        pop     di
        pop     bx
        pop     ax
        jmp     .chain

; Copies CX bytes at SI into `tail`, up to the first CR, and ends it with NUL.
take_tail:
        mov     di, tail
        cmp     cx, TAIL_MAX + 1
        jbe     .copy
        mov     cx, TAIL_MAX + 1
.copy:
        jcxz    .done
.next:
        lodsb
        cmp     al, CR
        je      .done
        test    al, al
        je      .done
        stosb
        loop    .next
.done:
        mov     byte [di], 0
        ret

; SI: the tail file's name in `tail` behind the '@'. Reads the file into
; `tail`. CF set when there is none or it is too long.
read_tail_file:
        mov     di, file_name
        call    get_word
        jc      .fail
        mov     byte [di], 0
        mov     ax, 3D40h               ; read only, deny none
        mov     dx, file_name
        int     21h
        jc      .fail
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, TAIL_MAX + 2
        mov     dx, file_buf
        int     21h
        pushf
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     cx
        popf
        jc      .fail
        cmp     cx, TAIL_MAX + 1        ; one CR may stand behind 126 characters
        ja      .fail
        mov     si, file_buf
        call    take_tail
        cmp     di, tail + TAIL_MAX
        ja      .fail
        clc
        ret
.fail:
        stc
        ret

skip_blanks:
        cmp     byte [si], ' '
        je      .skip
        cmp     byte [si], TAB
        jne     .done
.skip:
        inc     si
        jmp     skip_blanks
.done:
        ret

; Copies the next word at SI to DI, quotes and escapes resolved.
; Out: SI behind the word, DI behind the copy; CF set when no word is left.
get_word:
        call    skip_blanks
        cmp     byte [si], 0
        jne     .start
        stc
        ret
.start:
        xor     dl, dl                  ; DL = 1 inside double quotes
.next:
        mov     al, [si]
        test    al, al
        jz      .done
        test    dl, dl
        jnz     .char
        cmp     al, ' '
        je      .done
        cmp     al, TAB
        je      .done
.char:
        cmp     al, '\'
        je      .backslashes
        cmp     al, '"'
        je      .quote
        stosb
        inc     si
        jmp     .next
.quote:
        xor     dl, 1
        inc     si
        jmp     .next
.backslashes:
        xor     cx, cx
.count:
        cmp     byte [si], '\'
        jne     .counted
        inc     cx
        inc     si
        jmp     .count
.counted:
        mov     al, '\'
        cmp     byte [si], '"'
        je      .before_quote
        rep     stosb
        jmp     .next
.before_quote:
        shr     cx, 1                   ; CF: one left over
        pushf
        rep     stosb
        popf
        jnc     .next                   ; the quote groups
        mov     al, '"'                 ; the quote is a character
        stosb
        inc     si
        jmp     .next
.done:
        clc
        ret

; Runs `cmdline`; AX = the status word.
run_command:
        call    find_program
        jc      .interpreter
        mov     bx, no_prefix
        mov     si, [rest_at]
        call    build_tail
        jc      .interpreter
        mov     dx, prog_path
        call    exec_program
        jnc     .done
.interpreter:
        call    command_known
        jnc     .known
        call    run_interpreter         ; says it cannot find it, where the
        mov     ax, STATUS_NOT_RUN      ; line sends output; nothing ran
        ret
.known:
        call    run_interpreter
.done:
        ret

; Whether the interpreter can run the first word of `cmdline`, found as it
; finds one (the name ends at a blank, a tab, '/' or '='): one of its
; built-in commands (also glued to '.' or '\': cd.. echo. cd\dir), the name
; of one of DOSBox's settings (CYCLES), a drive
; (D: or D:\), or a .COM, .EXE or .BAT file (as given when the name holds a
; drive, else in the current directory, then in each directory of PATH,
; also with a directory in the name (SUB\CL, \BIN\CL) as DOSBox looks;
; without an extension .COM, .EXE, .BAT). An empty line, and a word that
; holds '"', are left to the interpreter; a '@' in front is part of the
; word, as DOSBox's COMMAND.COM /c takes it (@echo is no command). CF set
; when it is none of these. The line is looked at as the interpreter looks
; at it, without its redirections (bare_command).
command_known:
        call    bare_command
        mov     di, first_word
        cmp     byte [si], 0
        je      .yes
.scan:
        lodsb
        test    al, al
        jz      .scanned
        cmp     al, '"'
        je      .yes
        mov     bx, di
        mov     di, name_ends
        call    is_one_of
        mov     di, bx
        jnc     .scanned
        cmp     al, '.'
        je      .glued
        cmp     al, '\'
        jne     .keep
.glued:                                 ; a built-in before it runs with the rest
        mov     byte [di], 0
        push    ax
        push    si
        push    di
        call    is_builtin
        pop     di
        pop     si
        pop     ax
        jnc     .yes
.keep:
        stosb
        jmp     .scan
.scanned:
        cmp     di, first_word          ; no word before '/' or '=': the
        je      .yes                    ; interpreter runs nothing, says nothing
        mov     byte [di], 0
        push    di
        call    is_builtin              ; upper_base = the word in upper case
        jnc     .word_known
        mov     si, upper_base          ; a setting of DOSBox's
        mov     di, dosbox_settings
        call    in_list
.word_known:
        pop     di
        jnc     .yes
        mov     ax, di                  ; a drive: X: or X:\ (a letter)
        sub     ax, first_word
        cmp     ax, 3
        ja      .file
        cmp     ax, 2
        jb      .file
        je      .colon
        cmp     byte [first_word + 2], '\'
        jne     .file
.colon:
        cmp     byte [first_word + 1], ':'
        jne     .file
        mov     al, [first_word]
        call    upcase
        cmp     al, 'A'
        jb      .file
        cmp     al, 'Z'
        jbe     .yes
.file:
        mov     al, 1                   ; PATH too, unless a drive is given
        cmp     byte [first_word + 1], ':'
        jne     .relative
        xor     al, al
.relative:
        mov     si, first_word
        xor     dx, dx                  ; DX = the dot of the base name, if any
.part:
        mov     ah, [si]
        inc     si
        test    ah, ah
        jz      .parted
        cmp     ah, '.'
        jne     .sep
        mov     dx, si
.sep:
        cmp     ah, '\'
        je      .dir
        cmp     ah, ':'
        jne     .part
.dir:
        xor     dx, dx
        jmp     .part
.parted:
        mov     si, first_word
        test    dx, dx
        jnz     .extension
        mov     bx, dos_exts            ; .COM, .EXE, .BAT
        call    find_file
        ret
.extension:                             ; only a program or batch file runs
        push    ax
        push    si
        mov     si, dx
        mov     di, upper_ext
.upper:
        lodsb
        call    upcase
        stosb
        test    al, al
        jnz     .upper
        mov     si, upper_ext
        mov     di, runnable_exts
        call    in_list
        pop     si
        pop     ax
        jc      .no
        mov     bx, ext_as_is
        call    find_file
        ret
.no:
        stc
        ret
.yes:
        clc
        ret

; The command line as the interpreter runs it, into `bare_line`: its
; redirections (<FILE, >FILE, >>FILE; blanks may follow the operator, the
; name ends at a blank, '|' or the other operator) taken out and everything
; from a '|' on dropped, as DOSBox's shell takes them out before it looks at
; the command (DOSBox 0.74-3 does so inside double quotes too: echo "a>b"
; writes into B). Out: SI = its first character that is no blank or tab.
bare_command:
        mov     si, cmdline
        mov     di, bare_line
.next:
        lodsb
        test    al, al
        jz      .ended
        cmp     al, '|'
        je      .ended
        mov     bl, '>'                 ; BL = the other operator
        cmp     al, '<'
        je      .blanks
        cmp     al, '>'
        jne     .keep
        mov     bl, '<'
        cmp     byte [si], '>'
        jne     .blanks
        inc     si
.blanks:
        mov     al, [si]
        cmp     al, ' '
        je      .blank
        cmp     al, TAB
        jne     .name
.blank:
        inc     si
        jmp     .blanks
.name:
        mov     al, [si]
        test    al, al
        jz      .next
        cmp     al, ' '
        je      .next
        cmp     al, '|'
        je      .next
        cmp     al, bl
        je      .next
        inc     si
        jmp     .name
.keep:
        stosb
        jmp     .next
.ended:
        mov     byte [di], 0
        mov     si, bare_line
.trim:
        cmp     byte [si], ' '
        je      .skip
        cmp     byte [si], TAB
        jne     .done
.skip:
        inc     si
        jmp     .trim
.done:
        ret

; CF clear when `first_word` is one of the interpreter's built-in commands,
; in any letter case.
is_builtin:
        mov     si, first_word
        mov     di, upper_base
.upper:
        lodsb
        call    upcase
        stosb
        test    al, al
        jnz     .upper
        mov     si, upper_base
        mov     di, builtin_commands
        call    in_list
        ret

; The interpreter with "/c" and the command line; AX = the status word.
run_interpreter:
        mov     bx, slash_c
        mov     si, cmdline
        call    build_tail
        jc      .fail
        mov     si, comspec_var
        mov     di, prog_path
        mov     cx, PATH_MAX - 1
        call    getenv
        jc      .fallback
        cmp     byte [prog_path], 0
        je      .fallback
        mov     dx, prog_path
        call    exec_program
        jnc     .done
        cmp     ax, 2                   ; file not found
        je      .fallback
        cmp     ax, 3                   ; path not found
        je      .fallback
        cmp     ax, 5                   ; access denied
        jne     .fail
.fallback:
        mov     si, command_com
        mov     bx, ext_as_is
        mov     al, 1
        call    find_file
        jc      .fail
        mov     dx, prog_path
        call    exec_program
        jnc     .done
.fail:
        mov     ax, STATUS_NOT_RUN
.done:
        ret

; Builds the exec command tail in `xtail`: the string at BX, then the one at
; SI, then CR. CF set when it exceeds TAIL_MAX.
build_tail:
        mov     di, xtail + 1
        xchg    si, bx
        call    .append
        jc      .done
        mov     si, bx
        call    .append
        jc      .done
        mov     byte [di], CR
        mov     ax, di
        sub     ax, xtail + 1
        mov     [xtail], al
.done:
        ret
.append:                                ; CF set when the tail is full
        lodsb
        test    al, al
        jz      .end
        cmp     di, xtail + 1 + TAIL_MAX
        jae     .full
        stosb
        jmp     .append
.end:
        clc
        ret
.full:
        stc
        ret

; Runs the program DX names with the tail in `xtail` (4B00h).
; Out: CF clear and AX = its status word (4Dh), or CF set and AX = error.
exec_program:
        push    dx
        mov     si, xtail + 1           ; the first two arguments as FCBs
        mov     di, fcb1
        mov     ax, 2901h
        int     21h
        mov     di, fcb2
        mov     ax, 2901h
        int     21h
        pop     dx
        mov     bx, param_block
        mov     [save_sp], sp
        mov     ax, 4B00h
        int     21h
        mov     bx, cs                  ; some DOS versions keep no register
        mov     ss, bx
        mov     sp, [cs:save_sp]
        mov     ds, bx
        mov     es, bx
        cld
        jc      .failed
        mov     ah, 4Dh
        int     21h
        clc
        ret
.failed:
        stc
        ret

; Finds the environment variable named at SI (with its '='). Out: CF clear
; and BX = the offset of its value in the environment segment; CF set when it
; is not set.
find_var:
        push    es
        mov     es, [ENV_SEG]
        xor     bx, bx                  ; ES:BX = the current entry
.entry:
        cmp     byte [es:bx], 0
        je      .missing
        push    si
        mov     ax, bx
.compare:
        mov     dl, [si]
        test    dl, dl
        jz      .match
        cmp     dl, [es:bx]
        jne     .other
        inc     si
        inc     bx
        jmp     .compare
.other:
        pop     si
        mov     bx, ax
.skip:
        inc     bx
        cmp     byte [es:bx - 1], 0
        jne     .skip
        jmp     .entry
.match:
        pop     si
        pop     es
        clc
        ret
.missing:
        pop     es
        stc
        ret

; Copies the value of the environment variable named at SI (with its '=')
; to DI, at most CX characters. CF set when it is not set or too long.
getenv:
        call    find_var
        jc      .done
        push    ds
        mov     ds, [ENV_SEG]
        mov     si, bx
.copy:
        lodsb
        mov     [es:di], al
        test    al, al
        jz      .found
        inc     di
        loop    .copy
        pop     ds
        stc
        ret
.found:
        pop     ds
        clc
.done:
        ret

; Decides whether `cmdline` is run directly: it begins with the name of a
; program file (see name_ends). Out: CF clear, `prog_path` = the program,
; `rest_at` = the rest of the line, from the character that ended the name;
; CF set when the interpreter has to run it.
find_program:
        mov     si, cmdline
        cmp     byte [si], 0
        je      .no
.scan:                                  ; no redirection, pipe or variable
        lodsb
        test    al, al
        jz      .scanned
        mov     di, line_specials
        call    is_one_of
        jnc     .no
        jmp     .scan
.scanned:
        mov     si, cmdline             ; the name, up to where it ends
        mov     di, first_word
.first:
        lodsb
        test    al, al
        jz      .got_first
        mov     bx, di
        mov     di, name_ends
        call    is_one_of
        mov     di, bx
        jnc     .got_first
        mov     di, word_specials
        call    is_one_of
        mov     di, bx
        jnc     .no
        stosb
        jmp     .first
.got_first:
        dec     si
        mov     [rest_at], si
        mov     byte [di], 0

        mov     si, first_word          ; the name: behind the last \ or :
        mov     bx, si
.name:
        lodsb
        test    al, al
        jz      .named
        cmp     al, '\'
        je      .sep
        cmp     al, ':'
        jne     .name
.sep:
        mov     bx, si
        jmp     .name
.named:
        mov     [name_at], bx
        mov     si, bx                  ; the base in upper case, up to '.'
        mov     di, upper_base
        xor     dx, dx                  ; DX = the dot, if any
.base:
        lodsb
        test    al, al
        jz      .based
        cmp     al, '.'
        jne     .keep
        test    dx, dx
        jnz     .no                     ; two dots
        mov     dx, si
        xor     al, al
        stosb
        mov     di, upper_ext
        jmp     .base
.keep:
        call    upcase
        stosb
        jmp     .base
.based:
        stosb                           ; AL = 0
        test    dx, dx
        jnz     .ended
        mov     [upper_ext], al
.ended:
        cmp     byte [upper_base], 0
        je      .no
        mov     al, 1                   ; AL = search PATH: no directory given
        cmp     bx, first_word
        jne     .located
        mov     si, upper_base
        mov     di, builtin_commands
        call    in_list
        jnc     .no
        mov     al, 1
        jmp     .search
.located:                               ; a directory given: PATH too, as
        mov     al, 1                   ; DOSBox looks, unless a drive is
        cmp     byte [first_word + 1], ':'
        jne     .search
        xor     al, al
.search:
        mov     si, first_word
        test    dx, dx
        jz      .any_ext
        push    ax
        mov     si, upper_ext
        mov     di, program_exts
        call    in_list
        pop     ax
        jc      .no                     ; .BAT and the rest: the interpreter's
        mov     si, first_word
        mov     bx, ext_as_is
        call    find_file
        jmp     .done
.any_ext:
        mov     bx, dos_exts
        call    find_file
        jc      .no
        cmp     bx, ext_bat
        je      .no
        clc
.done:
        ret
.no:
        stc
        ret

; CF clear when AL is one of the characters of the NUL-terminated list at DI.
is_one_of:
        cmp     byte [di], 0
        je      .not
        cmp     al, [di]
        je      .is
        inc     di
        jmp     is_one_of
.is:
        clc
        ret
.not:
        stc
        ret

; CF clear when the string at SI is one of the NUL-terminated strings at DI
; (the list ends with an empty string).
in_list:
        cmp     byte [di], 0
        je      .not
        push    si
.compare:
        mov     al, [si]
        cmp     al, [di]
        jne     .differ
        inc     si
        inc     di
        test    al, al
        jnz     .compare
        pop     si
        clc
        ret
.differ:
        pop     si
.skip:
        inc     di
        cmp     byte [di - 1], 0
        jne     .skip
        jmp     in_list
.not:
        stc
        ret

upcase:
        cmp     al, 'a'
        jb      .done
        cmp     al, 'z'
        ja      .done
        sub     al, 'a' - 'A'
.done:
        ret

; Looks for the file named at SI with each extension of the list at BX (an
; empty string first means "as it is"), in the current directory and, when
; AL is 1, in each directory of PATH.
; Out: CF clear, `prog_path` = the file, BX = the extension that matched.
find_file:
        mov     [ff_word], si
        mov     [ff_exts], bx
        mov     [ff_path], al
        mov     di, prog_path
        call    try_exts
        jnc     .found
        cmp     byte [ff_path], 0
        je      .missing
        mov     si, path_var            ; PATH is read where it stands, in
        call    find_var                ; the environment, however long
        jc      .missing
        mov     si, bx
.entry:
        call    next_path_entry
        jc      .missing
        cmp     di, prog_path + ENTRY_MAX
        jae     .entry                  ; too long: no directory of DOS's
        cmp     byte [di - 1], '\'
        je      .try
        mov     al, '\'
        stosb
.try:
        push    si
        call    try_exts
        pop     si
        jnc     .found
        jmp     .entry
.found:
        clc
        ret
.missing:
        stc
        ret

; SI: a position in PATH (an offset in the environment segment). Copies the
; next entry to `prog_path`, at most ENTRY_MAX characters of it (DI is
; prog_path + ENTRY_MAX when there were more). Out: SI behind the entry, DI
; behind the copy; CF set when no entry is left.
next_path_entry:
        push    ds
        mov     ds, [ENV_SEG]
.skip:
        lodsb
        cmp     al, ';'
        je      .skip
        test    al, al
        jz      .none
        mov     di, prog_path
.char:
        cmp     di, prog_path + ENTRY_MAX
        jae     .next                   ; too long: the rest is not kept
        mov     [es:di], al
        inc     di
.next:
        lodsb
        test    al, al
        jz      .end
        cmp     al, ';'
        jne     .char
.end:
        dec     si
        pop     ds
        clc
        ret
.none:
        dec     si
        pop     ds
        stc
        ret

; DI: the end of a directory prefix in `prog_path`. Appends the word and each
; extension in turn; CF clear when one names an existing file (BX = that
; extension).
try_exts:
        mov     si, [ff_word]
.word:
        lodsb
        stosb
        test    al, al
        jnz     .word
        dec     di
        mov     [ff_end], di
        mov     bx, [ff_exts]
.ext:
        mov     di, [ff_end]
        mov     si, bx
.copy:
        lodsb
        stosb
        test    al, al
        jnz     .copy
        mov     ax, 4300h
        mov     dx, prog_path
        int     21h
        jc      .next
        test    cx, 18h                 ; a directory or a volume label
        jz      .found
.next:
        mov     bx, si                  ; the next extension
        cmp     byte [bx], 0
        jne     .ext
        stc
        ret
.found:
        clc
        ret

section .data

comspec_var     db      'COMSPEC=', 0
path_var        db      'PATH=', 0
command_com     db      'COMMAND.COM', 0
slash_c         db      ' /c ', 0
no_prefix       db      0
line_specials   db      '<>|%', 0
; The program's name ends at a blank, a tab, '/' or '=', as the interpreter
; ends it (CL/c X.C runs CL with the tail "/c X.C"); a name holding one of
; word_specials is the interpreter's to handle.
name_ends       db      ' ', TAB, '/=', 0
word_specials   db      ',;+[]*?"', 0
; Extension lists: empty string "as it is", then the list's end (two NULs).
ext_as_is       db      0, 0
dos_exts        db      '.COM', 0, '.EXE', 0
ext_bat         db      '.BAT', 0, 0
program_exts    db      'COM', 0, 'EXE', 0, 0
; The built-in commands of DOSBox's interpreter, as its HELP /ALL lists them
; (DOSBox 0.74-3: no CTTY, DATE, FOR, TIME, TRUENAME or VOL, which it answers
; with "Illegal command"); everything else it runs is a file: MOUNT, MEM,
; LOADFIX, ... on Z:\.
builtin_commands:
        db      'ATTRIB', 0, 'CALL', 0, 'CD', 0, 'CHDIR', 0, 'CHOICE', 0
        db      'CLS', 0, 'COPY', 0, 'DEL', 0, 'DELETE', 0, 'DIR', 0
        db      'ECHO', 0, 'ERASE', 0, 'EXIT', 0, 'GOTO', 0, 'HELP', 0
        db      'IF', 0, 'LH', 0, 'LOADHIGH', 0, 'MD', 0, 'MKDIR', 0
        db      'PATH', 0, 'PAUSE', 0, 'RD', 0, 'REM', 0, 'REN', 0
        db      'RENAME', 0, 'RMDIR', 0, 'SET', 0, 'SHIFT', 0, 'SUBST', 0
        db      'TYPE', 0, 'VER', 0, 0
; The settings of DOSBox's configuration (CONFIG -WRITECONF lists them):
; its interpreter takes a setting's name as a command, showing the value
; (CYCLES) or changing it (CYCLES 20000).
dosbox_settings:
        db      'FULLSCREEN', 0, 'FULLDOUBLE', 0, 'FULLRESOLUTION', 0
        db      'WINDOWRESOLUTION', 0, 'OUTPUT', 0, 'AUTOLOCK', 0
        db      'SENSITIVITY', 0, 'WAITONERROR', 0, 'PRIORITY', 0
        db      'MAPPERFILE', 0, 'USESCANCODES', 0, 'LANGUAGE', 0
        db      'MACHINE', 0, 'CAPTURES', 0, 'MEMSIZE', 0, 'FRAMESKIP', 0
        db      'ASPECT', 0, 'SCALER', 0, 'CORE', 0, 'CPUTYPE', 0
        db      'CYCLES', 0, 'CYCLEUP', 0, 'CYCLEDOWN', 0, 'NOSOUND', 0
        db      'RATE', 0, 'BLOCKSIZE', 0, 'PREBUFFER', 0, 'MPU401', 0
        db      'MIDIDEVICE', 0, 'MIDICONFIG', 0, 'SBTYPE', 0, 'SBBASE', 0
        db      'IRQ', 0, 'DMA', 0, 'HDMA', 0, 'SBMIXER', 0, 'OPLMODE', 0
        db      'OPLEMU', 0, 'OPLRATE', 0, 'GUS', 0, 'GUSRATE', 0
        db      'GUSBASE', 0, 'GUSIRQ', 0, 'GUSDMA', 0, 'ULTRADIR', 0
        db      'PCSPEAKER', 0, 'PCRATE', 0, 'TANDY', 0, 'TANDYRATE', 0
        db      'DISNEY', 0, 'JOYSTICKTYPE', 0, 'TIMED', 0, 'AUTOFIRE', 0
        db      'SWAP34', 0, 'BUTTONWRAP', 0, 'SERIAL1', 0, 'SERIAL2', 0
        db      'SERIAL3', 0, 'SERIAL4', 0, 'XMS', 0, 'EMS', 0, 'UMB', 0
        db      'KEYBOARDLAYOUT', 0, 'IPX', 0, 0
runnable_exts   db      'COM', 0, 'EXE', 0, 'BAT', 0, 0
param_block:
pb_env          dw      0               ; a copy of our environment
pb_tail         dw      xtail, 0
pb_fcb1         dw      fcb1, 0
pb_fcb2         dw      fcb2, 0

section .bss

relay           resw    1
old_int21       resw    2
relay_entry     resb    1
save_sp         resw    1
rest_at         resw    1
name_at         resw    1
ff_word         resw    1
ff_exts         resw    1
ff_end          resw    1
ff_path         resb    1
tailbytes       resb    3
tail            resb    TAIL_MAX + 2
file_name       resb    TAIL_MAX + 2
file_buf        resb    TAIL_MAX + 2
relay_path      resb    TAIL_MAX + 2
cmdline         resb    TAIL_MAX + 2
first_word      resb    TAIL_MAX + 2
bare_line       resb    TAIL_MAX + 2
upper_base      resb    TAIL_MAX + 2
upper_ext       resb    TAIL_MAX + 2
xtail           resb    TAIL_MAX + 2
fcb1            resb    40
fcb2            resb    40
prog_path       resb    PATH_MAX + TAIL_MAX
                resb    512
stack_top:
prog_end:
