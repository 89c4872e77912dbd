import { useState } from "react";
export const cost = () => useState(1);
