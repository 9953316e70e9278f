# Sourced by the bench scripts with `build` set: configures that folder as a
# Release build of the core without the window, with the benchmarks, when it
# is not configured yet, and builds tavrin-links-cli and page_server in it.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_GUI=OFF \
        -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target tavrin-links-cli page_server >/dev/null
