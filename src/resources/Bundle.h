// What every bundle of embedded files offers (OrvlWeb, OrvlManual, OrvlFonts):
// the resource names and the file names in one order, so entry i of both
// names the same file, and the lookup by resource name. Included inside each
// bundle's namespace, so it has no include guard: one file may see several bundles.

extern const char* const namedResourceList[];
extern const char* const originalFilenames[];
extern const int namedResourceListSize;
// The bytes of the file with this resource name and their count, or null and 0.
const char* getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes);
