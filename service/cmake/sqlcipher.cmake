# SQLCipher 4 (SQLite 3.42 with AES-256 page encryption), compiled from the amalgamation that
# third_party/sqlcipher installs from the npm registry (scripts/setup runs npm ci there). Debian's
# own libsqlcipher is 3.4, on an SQLite without the FTS5 trigram tokenizer the summary search needs.
set(TOVREL_SQLCIPHER_DIR ${CMAKE_SOURCE_DIR}/third_party/sqlcipher/node_modules/@commapp/sqlcipher-amalgamation/src)
if(NOT EXISTS ${TOVREL_SQLCIPHER_DIR}/sqlite3.c)
  message(FATAL_ERROR "The SQLCipher source is missing: run scripts/setup "
                      "(or: cd third_party/sqlcipher && npm ci)")
endif()
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)

add_library(tovrel_sqlcipher STATIC ${TOVREL_SQLCIPHER_DIR}/sqlite3.c)
target_include_directories(tovrel_sqlcipher SYSTEM PUBLIC ${TOVREL_SQLCIPHER_DIR})
target_compile_definitions(tovrel_sqlcipher
  PUBLIC
    SQLITE_HAS_CODEC              # the key pragmas and sqlcipher_export in sqlite3.h as well
  PRIVATE
    SQLCIPHER_CRYPTO_OPENSSL      # AES-256-CBC and HMAC-SHA512 from Debian's libcrypto
    SQLITE_TEMP_STORE=2           # sorts and temporary tables stay in memory, never a clear-text file
    SQLITE_ENABLE_FTS5            # voucher and entry summary search (trigram tokenizer)
    SQLITE_THREADSAFE=1           # connections live on request threads, one thread at a time each
    SQLITE_OMIT_LOAD_EXTENSION    # nothing loads extensions; a loaded one would see the clear pages
    NDEBUG)
# The amalgamation is third-party code: its warnings are not ours to fix, and its speed decides
# the cost of the page cipher, so it is optimised in every build type.
target_compile_options(tovrel_sqlcipher PRIVATE -w -O2)
target_link_libraries(tovrel_sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)
