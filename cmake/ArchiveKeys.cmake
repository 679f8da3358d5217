# The archive key strings, each from its one source, in the forms the parts
# of the build use:
# - ZUMBELO_KEY_STRING (the cache setting): the game's key string, with
#   which data.bin is packed and read; checked here to be 15 printable ASCII
#   characters without ";".
# - ZUMBELO_KEY_BYTES: the same as byte values ("0x5a,0x62,..."), the form
#   the tools compile in, so no character of it needs quoting.
# - ZUMBELO_KEY_TABLE: the game's table of it, each character minus its
#   one-based position ("89, 96, ...").
# - ZUMBELO_DEFAULT_KEY_STRING: the key string an archive is read with when
#   none is configured, taken from archive/cipher.h where the reader defines
#   it; the built-in resources are packed with it, since the program opens
#   them with no key string.
string(LENGTH "${ZUMBELO_KEY_STRING}" key_length)
if(NOT key_length EQUAL 15 OR NOT ZUMBELO_KEY_STRING MATCHES "^[ -:<-~]+$")
  message(FATAL_ERROR "ZUMBELO_KEY_STRING must be 15 printable ASCII characters without \";\"")
endif()

string(HEX "${ZUMBELO_KEY_STRING}" key_hex)
string(REGEX REPLACE "(..)" "0x\\1," ZUMBELO_KEY_BYTES "${key_hex}")

set(ZUMBELO_KEY_TABLE "")
foreach(index RANGE 0 14)
  string(SUBSTRING "${ZUMBELO_KEY_STRING}" ${index} 1 character)
  string(HEX "${character}" code)
  math(EXPR value "0x${code} - (${index} + 1)")
  string(APPEND ZUMBELO_KEY_TABLE "${value}, ")
endforeach()

file(STRINGS ${CMAKE_SOURCE_DIR}/archive/cipher.h default_key_line
     REGEX "^constexpr char DefaultKeyString\\[\\] = \"[A-Z]+\";$")
string(REGEX REPLACE ".*\"([A-Z]+)\".*" "\\1" ZUMBELO_DEFAULT_KEY_STRING "${default_key_line}")
if(NOT ZUMBELO_DEFAULT_KEY_STRING MATCHES "^[A-Z]+$")
  message(FATAL_ERROR "archive/cipher.h no longer defines DefaultKeyString as the build reads it")
endif()
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/archive/cipher.h)
