# The Android NDK's own toolchain file, found through ANDROID_NDK (the
# environment variable, or -DANDROID_NDK=...), with a clear message when
# it is not set or does not point at an NDK.
if(NOT ANDROID_NDK AND DEFINED ENV{ANDROID_NDK})
  set(ANDROID_NDK "$ENV{ANDROID_NDK}")
endif()
set(cpubench_ndk_toolchain "${ANDROID_NDK}/build/cmake/android.toolchain.cmake")
if(NOT ANDROID_NDK OR NOT EXISTS "${cpubench_ndk_toolchain}")
  message(FATAL_ERROR "No Android NDK: set ANDROID_NDK to the NDK's folder "
    "(the one that holds build/cmake/android.toolchain.cmake), for example "
    "ANDROID_NDK=$HOME/Android/Sdk/ndk/26.1.10909125"
    )
endif()
# try_compile projects read this file again: hand them the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ANDROID_NDK)
include("${cpubench_ndk_toolchain}")
