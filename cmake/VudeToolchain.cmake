# What makes a build quick, each used where installed and left out where not:
#
#   mold     links; the test build links dozens of sanitized programs, and the
#            default linker spends most of its time on their debug info
#   ccache   caches compiler runs in its own folder (~/.cache/ccache unless
#            its configuration says otherwise), outside the checkout, so a
#            later build on the same machine reuses it, from a new build
#            folder or a fresh clone alike
#
# Both are in scripts/packages.txt; a machine without them builds the same
# programs, only slower.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold" VUDE_HAVE_MOLD)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    # An optimised build lays its code out for the memory a running app
    # keeps: the kernel maps an executable's pages in blocks of sixteen
    # around each one run, so code run at start, scattered among code run
    # only later, keeps nearly all of it resident. Each function gets a
    # section of its own; the linker leaves out what nothing calls and (lld
    # alone takes a symbol order) puts the code of a start and of a resting
    # app (cmake/startup-code.order, written by scripts/order-startup-code)
    # first, together. A name the list holds that no longer exists is passed
    # over; code missing from it only lies further back.
    add_compile_options(-ffunction-sections -fdata-sections)
    add_link_options("LINKER:--gc-sections")
    check_linker_flag(CXX "-fuse-ld=lld" VUDE_HAVE_LLD)
    if(VUDE_HAVE_LLD)
        add_link_options("-fuse-ld=lld"
            "LINKER:--symbol-ordering-file=${PROJECT_SOURCE_DIR}/cmake/startup-code.order"
            "LINKER:--no-warn-symbol-ordering")
    elseif(VUDE_HAVE_MOLD)
        add_link_options("-fuse-ld=mold")
    endif()
elseif(VUDE_HAVE_MOLD)
    add_link_options("-fuse-ld=mold")
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Paths under the sources are hashed relative to them, and the build
    # folder is left out of the hash (ccache adds it whenever there is debug
    # info), so clones in other folders share entries. Depend mode takes the
    # included files from the compiler's own dependency file, so a miss (every
    # source of a cold build) costs no extra preprocessor run.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        /usr/bin/env
        "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
        "CCACHE_NOHASHDIR=1"
        "CCACHE_DEPEND=1"
        "${CCACHE_PROGRAM}")
endif()
