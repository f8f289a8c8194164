# Writes OUTPUT, a C++ source that holds the globe page's template and script byte for byte as
# two character arrays, so that polyorb-export carries them as they are in export/page/. The
# script is the files of SCRIPTS one after the other, the page's one script element.
# Run as: cmake -DTEMPLATE=globe.html -DSCRIPTS=tiles.js,globe.js -DOUTPUT=globe_page.cpp -P embed_page.cmake
function(bytes_of file variable)
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," hex "${hex}")
    # Short lines keep compilers and editors at ease.
    string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" hex "${hex}")
    set(${variable} "${hex}" PARENT_SCOPE)
endfunction()
bytes_of(${TEMPLATE} template)
string(REPLACE "," ";" scripts "${SCRIPTS}")
set(script "")
foreach(file IN LISTS scripts)
    bytes_of(${file} part)
    string(APPEND script "${part}")
endforeach()
file(WRITE ${OUTPUT}.new "// Made by export/page/embed_page.cmake from export/page/: do not edit.\n"
    "#include \"globe_page.h\"\n\nnamespace polyorb {\n\n"
    "const char globePageTemplate[] = {\n${template}'\\0'};\n\n"
    "const char globePageScript[] = {\n${script}'\\0'};\n\n}  // namespace polyorb\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
