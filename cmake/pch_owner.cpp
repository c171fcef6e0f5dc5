// Owns a shared precompiled header (see corvane_precompile); holds no code.
