// A library that passes for a PKCS#11 module where only its entry point is looked at: it has C_GetFunctionList, which refuses.
int C_GetFunctionList(void** list);

int C_GetFunctionList(void** list) {
    (void)list;
    return 5; /* CKR_GENERAL_ERROR */
}
