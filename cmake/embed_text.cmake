# Writes OUTPUT, a C++ source that defines `const char NAME[]` holding the
# bytes of INPUT and a final zero byte.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n" body "${body}")
file(WRITE "${OUTPUT}.tmp" "// Written by the build from ${INPUT}.\nextern const char ${NAME}[];\nconst char ${NAME}[] = {\n${body}0};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
