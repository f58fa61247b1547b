# Every library Veloran builds against, found once here. The Debian packages are listed in
# scripts/debian-packages.txt.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)

set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
find_package(glfw3 3.3 REQUIRED)
find_package(GLEW REQUIRED)
find_package(glm REQUIRED)
find_package(Freetype REQUIRED)
find_package(OpenSSL REQUIRED)
find_library(FREEIMAGE_LIBRARY NAMES freeimage REQUIRED)
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
add_library(veloran_freeimage INTERFACE)
target_link_libraries(veloran_freeimage INTERFACE ${FREEIMAGE_LIBRARY})
target_include_directories(veloran_freeimage INTERFACE ${FREEIMAGE_INCLUDE_DIR})

pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# Dear ImGui on its own (veloran_imgui): the front end's windows (platform/ui) and the engine's
# in-engine interface kit (engine/tilebrowser) both draw with it, and the engine needs no window to
# do so. Debian's static archive rasterises fonts with FreeType, which its pkg-config file does not
# name: an imported archive of its own says so, and every link line puts FreeType after it.
add_library(veloran_imgui STATIC IMPORTED)
set_target_properties(veloran_imgui PROPERTIES IMPORTED_LOCATION ${pkgcfg_lib_IMGUI_imgui}
  INTERFACE_INCLUDE_DIRECTORIES "${IMGUI_INCLUDE_DIRS}" INTERFACE_LINK_LIBRARIES "PkgConfig::STB;Freetype::Freetype")
find_package(X11 REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# libavdevice (cameras) is not linked: the kit opens it when the first camera is set up, so that
# start-up does not map it and the libraries it brings (SDL2, JACK, X11 capture...). Its headers
# sit beside the other FFmpeg headers.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(AVDEVICE REQUIRED libavdevice)
pkg_check_modules(RTAUDIO REQUIRED IMPORTED_TARGET rtaudio)
pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
# ALSA's library (under RtMidi): whether a sequencer exists, and where its own messages go.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
pkg_check_modules(AUBIO REQUIRED IMPORTED_TARGET aubio)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse libpulse-simple)
# The session bus, for the desktop portal's settings (the light or dark appearance).
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
find_package(kissfft CONFIG REQUIRED COMPONENTS SHARED float)
