// The platform's result type.
#pragma once

typedef int PLXResult;

#define PLX_SUCCESS ((PLXResult)0)
#define PLX_EFAILED ((PLXResult)0x80000401u)
#define PLX_EBADPARM ((PLXResult)0x80000402u)
#define PLX_EINVALID ((PLXResult)0x8000040eu)
#define PLX_EUNSUPPORTED ((PLXResult)0x80000414u)
