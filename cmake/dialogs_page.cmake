# Writes quelt-dialogs(7): every dialog template of the compile-options
# library with its id and title, and each control's id, kind and text, as the
# preprocessed resource scripts of the two builds give them (the ids come from
# the table of options). Controls only the full build has are marked.
#   cmake -DFULL=full.rc -DBASIC=basic.rc [-DWORKBENCH=workbench.rc] -DOUT=quelt-dialogs.7
#         -DVERSION=... -DDATE=... -P dialogs_page.cmake
# With WORKBENCH, the windows of quelt-workbench follow in a section of their own.
cmake_policy(VERSION 3.25)

function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# "TEMPLATE:ID" of every control of a script.
function(control_keys script out)
  file(STRINGS "${script}" lines)
  set(keys "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^DLGTEMPLATE ([0-9]+)")
      set(template ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ *CONTROL ([0-9]+),")
      list(APPEND keys "${template}:${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${keys}" PARENT_SCOPE)
endfunction()

function(padded text width out)
  string(LENGTH "${text}" n)
  while(n LESS width)
    string(APPEND text " ")
    math(EXPR n "${n} + 1")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The templates of SCRIPT as roff; with MARK, controls missing from the
# list BASIC_KEYS are marked as the full build's own.
function(templates_of script mark basic_keys out)
  file(STRINGS "${script}" lines)
  set(body "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^DLGTEMPLATE ([0-9]+)")
      if(NOT body STREQUAL "")
        string(APPEND body ".fi\n")
      endif()
      set(template ${CMAKE_MATCH_1})
    elseif(line MATCHES "^DIALOG \"([^\"]*)\"")
      roff_text("${CMAKE_MATCH_1}" title)
      string(APPEND body ".SS \"${template}: ${title}\"\n.nf\n")
    elseif(line MATCHES "^ *CONTROL ([0-9]+), ([A-Z_]+), \"([^\"]*)\"")
      set(id ${CMAKE_MATCH_1})
      set(kind ${CMAKE_MATCH_2})
      roff_text("\"${CMAKE_MATCH_3}\"" text)
      padded("${id}" 6 id_col)
      padded("${kind}" 17 kind_col)
      string(REPLACE "_" "\\(ru" kind_col "${kind_col}")
      set(note "")
      if(mark AND NOT "${template}:${id}" IN_LIST basic_keys)
        set(note "  (full build only)")
      endif()
      string(APPEND body "${id_col}${kind_col}${text}${note}\n")
    endif()
  endforeach()
  if(NOT body STREQUAL "")
    string(APPEND body ".fi\n")
  endif()
  set(${out} "${body}" PARENT_SCOPE)
endfunction()

control_keys("${BASIC}" basic_keys)
templates_of("${FULL}" ON "${basic_keys}" body)
set(workbench "")
if(WORKBENCH AND EXISTS "${WORKBENCH}")
  templates_of("${WORKBENCH}" OFF "" wb)
  set(workbench ".SH WORKBENCH
The windows of
.BR quelt\-workbench (1)
(package quelt\-qt), which its scripts address the same way; an id of 0 is
a label no script can reach.
${wb}")
endif()

file(WRITE "${OUT}" ".TH QUELT-DIALOGS 7 \"${DATE}\" \"quelt ${VERSION}\" \"Quelt compiler kit\"
.SH NAME
quelt-dialogs \\- dialog templates and control ids of the Quelt compile-options library
.SH DESCRIPTION
The compile-options library
.RB ( libqueltopt.so ,
.BR libqueltopt-basic.so )
shows nine dialogs.
A dialog script
.RB ( \"quelt edit \\-\\-script\" )
names a dialog by its template id and a control by its id, e.g.
.B \"click 257 266\"
for \\(lqSave with Project\\(rq of the main dialog.
Below, each dialog is headed by its template id and title; each line gives a
control's id, kind and text.
The basic build has the same templates and ids, without the controls marked
\\(lqfull build only\\(rq.
Every option dialog has the buttons OK (1), CANCEL (2), HELP (280), RESET (281)
and DEFAULT (282), but the Custom Storage Model (500), which has OK alone
(Escape cancels it; F1 shows its help).
.SH DIALOGS
${body}${workbench}.SH \"SEE ALSO\"
.BR quelt (1)
.PP
.I /usr/share/doc/quelt/docs/scripts.md
(the lines of a script) and
.I /usr/share/doc/quelt/docs/dialogs.md
(what each control does).
")
