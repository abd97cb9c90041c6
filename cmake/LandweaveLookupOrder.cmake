# landweave_lookup_order(<target>)
#
# Start-up of a program that loads GDAL. GDAL brings about 110 shared objects with it, and Debian
# links them with immediate binding: before main() the dynamic loader binds some 62,000 symbol
# references, most of them references of an object to its own functions, vtables and typeinfo. Each
# reference is looked up in the program's global scope in order — the program, the objects it names
# (DT_NEEDED) in link order, then theirs, breadth first — and ends at the first object that defines
# it; every object passed on the way costs a bloom-filter test. Left to GDAL's own order, the objects
# with most references sit late in that scope (the GEOS C++ library, reached through GEOS's C
# library, is about the 100th): the runner's look-ups passed 37 objects on average, and walking past
# them was more than a quarter of its start-up instructions.
#
# This names, right after the libraries the target links before the call, the objects whose own
# references the loader looks up most (counted on Debian 12 with LD_DEBUG=bindings), most first, so
# that a look-up ends after a few objects. Only objects GDAL loads anyway are named, each by the file
# GDAL loads: the program loads the same objects as before, in another order. The objects named here
# share no symbol but C++ inline functions, template instances and typeinfo, whose copies are the
# same wherever a reference binds (the bindings were compared with and without the order). An object
# a system's GDAL does not load is left out; without ldd nothing is named and the program starts as
# it did before.
#
# Call it before the target names GDAL or Xerces itself: the linker keeps the first mention of a
# library, and GDAL named first without --as-needed is what puts it early in the scope.
#
# Left out of the sanitizer builds, whose runtime must stay the first object loaded.

# The objects, by file name up to ".so", most look-ups first.
set(LANDWEAVE_LOOKUP_FIRST
  libgeos libcrypto "libstdc\\+\\+" libc libproj libpoppler libkmldom libsqlite3 libnetcdf
  # BLAS before LAPACK: both define lsame_ and xerbla_, and LAPACK's references bind to BLAS's.
  libblas liblapack
  libspatialite librttopo libgnutls libnss3 libunistring libnettle libnssutil3 libgeos_c)

function(landweave_lookup_order target)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR LANDWEAVE_SANITIZE OR LANDWEAVE_SANITIZE_THREAD
     OR LANDWEAVE_BUILD_FUZZ OR NOT GDAL_LIBRARY)
    return()
  endif()
  find_program(LANDWEAVE_LDD ldd)
  mark_as_advanced(LANDWEAVE_LDD)
  if(NOT LANDWEAVE_LDD)
    return()
  endif()
  execute_process(COMMAND ${LANDWEAVE_LDD} ${GDAL_LIBRARY}
    OUTPUT_VARIABLE loaded ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    return()
  endif()
  # Xerces and GDAL have the most references of all.
  set(first)
  if(XercesC_LIBRARY)
    list(APPEND first ${XercesC_LIBRARY})
  endif()
  list(APPEND first ${GDAL_LIBRARY})
  foreach(name IN LISTS LANDWEAVE_LOOKUP_FIRST)
    # ldd's lines: "<tab>libgeos.so.3.11.1 => /lib/x86_64-linux-gnu/libgeos.so.3.11.1 (0x...)"
    if(loaded MATCHES "(^|\n)[ \t]*${name}\\.so[^ \t\n]* => (/[^ \t\n]+)")
      list(APPEND first "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" ${first} "-Wl,--pop-state")
endfunction()
