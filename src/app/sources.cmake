# Start-up, the single-instance guard and the stored language (included from src/CMakeLists.txt).
target_sources(kavlo_gui PRIVATE
  app/instance_guard.h
  app/instance_guard_posix.cpp
  app/qsettings_language_store.h
  app/qsettings_language_store.cpp
  app/startup.h
  app/startup.cpp
)
