// The work file and the 3D importers live in this library.
