# cmake -DFROM=<folder> -DTO=<folder> -P copy_folder.cmake
# Makes TO and copies the files of FROM into it; a missing FROM copies nothing.
file(MAKE_DIRECTORY "${TO}")
if(EXISTS "${FROM}")
  file(GLOB entries "${FROM}/*")
  if(entries)
    file(COPY ${entries} DESTINATION "${TO}")
  endif()
endif()
