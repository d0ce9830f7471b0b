# Writes the checksum of a precompiled header beside it, the file the compiler cache hashes in the
# header's place (cmake/VeltrimPrecompiledHeaders.cmake):
#   cmake -DHEADER=<file.gch> -P VeltrimPchChecksum.cmake
file(SHA256 ${HEADER} checksum)
file(WRITE ${HEADER}.sum.new "${checksum}\n")
file(RENAME ${HEADER}.sum.new ${HEADER}.sum)
