# cmake -DPAGE=FILE -DDATE=YYYY-MM-DD -P page_date.cmake
# help2man dates a page by month and year only ("January 2007"); its footer gives the day the
# version was released instead.
file(READ ${PAGE} page)
string(REGEX REPLACE "\n\\.TH ([^ \n]+) \"([0-9]+)\" \"[^\"\n]*\"" "\n.TH \\1 \"\\2\" \"${DATE}\""
       page "${page}")
file(WRITE ${PAGE} "${page}")
