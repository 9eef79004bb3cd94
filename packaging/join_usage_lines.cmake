# cmake -DPAGE=FILE -P join_usage_lines.cmake
# help2man takes a "Usage:" line and "or:" lines as the synopsis; a further usage line indented
# under the first, as the batch tool's --help writes its --follow form, would open the
# description instead (as an indented paragraph, or a plain one after the first such line).
# This moves such lines from the description's start into the synopsis.
file(READ ${PAGE} page)
set(line_start "(\\.IP\n)?(vesk[^ \n]*) ([^\n]*)\n")
while(page MATCHES "\\.SH DESCRIPTION\n${line_start}")
  set(program "${CMAKE_MATCH_2}")
  set(usage "${CMAKE_MATCH_3}")
  # The synopsis writes the program's name in bold, like help2man's own first line.
  string(REGEX REPLACE "\\.SH DESCRIPTION\n${line_start}(\\.PP\n)?" ".SH DESCRIPTION\n" page
         "${page}")
  string(REPLACE ".SH DESCRIPTION\n" ".br\n.B ${program}\n${usage}\n.SH DESCRIPTION\n" page
         "${page}")
endwhile()
file(WRITE ${PAGE} "${page}")
