// The application root joins this library; until then it holds nothing.
namespace orvanta_root_placeholder {
int unused() { return 0; }
} // namespace orvanta_root_placeholder
