# Qt-side device sources (included from src/CMakeLists.txt).
target_sources(kavlo_gui PRIVATE
  device/null_controller.h
  device/null_controller.cpp
)
