// The translation unit that carries the tests' precompiled header
// (TestPch.h); it defines nothing.
