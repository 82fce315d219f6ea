// A folder whose code is not written yet still builds a library.
