/* a source whose name DOS shows as LONGFI~1.C */
#warning this file has a long name
