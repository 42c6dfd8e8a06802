# Writes OUTPUT, a C++ file that holds each file of FILES (NAME=PATH, ...) as
# a string constant NAME, so that the tool carries its page's style and script.
set(text "// Generated from replay/report/page by embed_files.cmake.\n")
foreach(entry IN LISTS FILES)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" contents)
  string(APPEND text "extern const char ${name}[] = R\"embedded(${contents})embedded\";\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
