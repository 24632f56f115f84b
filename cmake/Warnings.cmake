# Warnings are errors-in-waiting: every target gets the same strict set.
function(vevore_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()
