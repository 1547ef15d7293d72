# cmake -DLOCALEDEF=... -DSOURCE=en_US -DCHARMAP=ISO-8859-15 -DOUT=dir -P MakeLocale.cmake
# Compiles one locale into OUT; localedef's warnings (and a failure, which the test reports as a
# locale it cannot set) do not stop the build.
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${LOCALEDEF} -c -i ${SOURCE} -f ${CHARMAP} ${OUT}
                OUTPUT_QUIET ERROR_QUIET)
file(TOUCH ${OUT}/.made)
