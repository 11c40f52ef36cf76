# One options target that every library, tool and test links: the language
# standard, the warnings and Qt's strictness switches live here and nowhere else.
add_library(tw_options INTERFACE)
target_compile_features(tw_options INTERFACE cxx_std_20)
target_compile_options(tw_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-qual -Wold-style-cast -Wcast-align)
target_compile_definitions(tw_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_STRICT_ITERATORS
    QT_NO_FOREACH)

if(TARNWICK_WERROR)
    target_compile_options(tw_options INTERFACE -Werror)
endif()

if(TARNWICK_SANITIZE)
    target_compile_options(tw_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tw_options INTERFACE -fsanitize=address,undefined)
endif()
