import { valueOnHand } from "../stock/stockLevels";
export const offered = (quantity: number): boolean => valueOnHand(quantity, 1) > 0;
