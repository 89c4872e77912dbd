import { useState } from "react";
export const usePrinterStatus = () => useState("idle");
