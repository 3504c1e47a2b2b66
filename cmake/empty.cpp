// Placeholder for a package that has no sources yet.
