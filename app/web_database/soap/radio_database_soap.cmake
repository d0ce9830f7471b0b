# The radio database web service's SOAP binding: soapcpp2 generates the serializers, the
# client calls and the server dispatcher from our own header into the build tree at build
# time. One static library holds the serializers and client calls, compiled once: the System
# Builder links it, and so does the loopback test server, which alone compiles the server
find_package(PkgConfig REQUIRED)
pkg_check_modules(GSOAPSSL REQUIRED IMPORTED_TARGET gsoapssl++)
find_package(OpenSSL REQUIRED)
find_program(SOAPCPP2 soapcpp2 REQUIRED)

set(radio_database_soap_header ${CMAKE_CURRENT_LIST_DIR}/radio_database.gsoap)
set(radio_database_soap_dir ${CMAKE_BINARY_DIR}/generated/radio_database_soap)
set(radio_database_soap_outputs
    ${radio_database_soap_dir}/soapC.cpp ${radio_database_soap_dir}/soapClient.cpp
    ${radio_database_soap_dir}/soapServer.cpp ${radio_database_soap_dir}/soapH.h
    ${radio_database_soap_dir}/soapStub.h ${radio_database_soap_dir}/RadioDatabase.nsmap)
# -L: no library stubs, -x: no sample messages, -w: no WSDL or schema files.
add_custom_command(
  OUTPUT ${radio_database_soap_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${radio_database_soap_dir}
  # Quiet unless it fails: it warns about every SOAP-encoded array, which is what we ask for.
  COMMAND sh -c "\"$0\" -L -x -w -d \"$1\" \"$2\" > \"$1/soapcpp2.log\" 2>&1 || { cat \"$1/soapcpp2.log\"; exit 1; }"
          ${SOAPCPP2} ${radio_database_soap_dir} ${radio_database_soap_header}
  DEPENDS ${radio_database_soap_header}
  COMMENT "Generating the radio database SOAP binding"
  VERBATIM)
# The namespace table, defined once for the program.
file(GENERATE OUTPUT ${radio_database_soap_dir}/namespaces.cpp
     CONTENT "#include \"soapH.h\"\n#include \"RadioDatabase.nsmap\"\n")

# The readers charge what they set aside to the decoding context's budget (decoding_budget.h), and
# the calls the settling of an answer's references.
set_source_files_properties(${radio_database_soap_dir}/soapC.cpp ${radio_database_soap_dir}/soapClient.cpp PROPERTIES
  COMPILE_OPTIONS "-include;${CMAKE_CURRENT_LIST_DIR}/decoding_budget_hooks.h"
  OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/decoding_budget_hooks.h;${CMAKE_CURRENT_LIST_DIR}/decoding_budget.h")
add_library(radio_database_soap STATIC
  ${radio_database_soap_dir}/soapC.cpp ${radio_database_soap_dir}/soapClient.cpp
  ${radio_database_soap_dir}/namespaces.cpp ${CMAKE_CURRENT_LIST_DIR}/decoding_budget.cpp)
# Generated code: its warnings are not ours, and its headers reach users as system headers.
target_compile_options(radio_database_soap PRIVATE -w)
target_include_directories(radio_database_soap SYSTEM PUBLIC ${radio_database_soap_dir})
target_link_libraries(radio_database_soap PUBLIC PkgConfig::GSOAPSSL OpenSSL::SSL OpenSSL::Crypto)
