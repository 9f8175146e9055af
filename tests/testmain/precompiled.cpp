// The translation unit that makes the tests' precompiled headers (tests/CMakeLists.txt).
