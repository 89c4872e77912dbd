import { saleTotal } from "../sales/saleMath";
export const valueOnHand = (quantity: number, price: number): number => saleTotal(quantity, price);
