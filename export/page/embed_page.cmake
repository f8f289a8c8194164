# Writes OUTPUT, a C++ source that holds the globe page's template, its script, its layers' script
# and the tiles' script byte for byte as four character arrays, so that polyorb-export carries them
# as they are in export/page/.
# Run as: cmake -DTEMPLATE=globe.html -DSCRIPT=globe.js -DLAYERS=layers.js -DTILES_SCRIPT=tiles.js
#             -DOUTPUT=globe_page.cpp -P embed_page.cmake
function(bytes_of file variable)
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," hex "${hex}")
    # Short lines keep compilers and editors at ease.
    string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" hex "${hex}")
    set(${variable} "${hex}" PARENT_SCOPE)
endfunction()
bytes_of(${TEMPLATE} template)
bytes_of(${SCRIPT} script)
bytes_of(${LAYERS} layers)
bytes_of(${TILES_SCRIPT} tilesScript)
file(WRITE ${OUTPUT}.new "// Made by export/page/embed_page.cmake from globe.html, globe.js, layers.js and tiles.js: do not edit.\n"
    "#include \"globe_page.h\"\n\nnamespace polyorb {\n\n"
    "const char globePageTemplate[] = {\n${template}'\\0'};\n\n"
    "const char globePageScript[] = {\n${script}'\\0'};\n\n"
    "const char globePageLayersScript[] = {\n${layers}'\\0'};\n\n"
    "const char globePageTilesScript[] = {\n${tilesScript}'\\0'};\n\n}  // namespace polyorb\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
