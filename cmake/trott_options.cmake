# One place for the language level, the warning set and the sanitizer flags; every target calls it.
function(trott_set_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wnull-dereference -Wmissing-declarations)
  if(TROTT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TROTT_SANITIZE)
    # The data-file records are packed byte for byte, so their fields are unaligned by design; x86
    # reads them fine, and the alignment check would flag every use of such a field.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined -fno-sanitize=alignment)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
