// Two export names of one function. On Windows the module definition file
// makes the second name; elsewhere the compiler does.
#ifndef KIV_BOUNDARY_EXPORT_ALIAS_H
#define KIV_BOUNDARY_EXPORT_ALIAS_H

#if defined(_WIN32)
#define KIV_EXPORT_ALIAS(name, target, result, params)
#else
#define KIV_EXPORT_ALIAS(name, target, result, params) \
  extern "C" KIV_API result KIV_CALL name params __attribute__((alias(#target)));
#endif

#endif
