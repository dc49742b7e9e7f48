// The translation unit that compiles a precompiled header for the targets that reuse it.
